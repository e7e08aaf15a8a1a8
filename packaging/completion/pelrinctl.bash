# bash completion for pelrinctl; installed as share/bash-completion/completions/pelrinctl.
# Its commands and options are checked against `pelrinctl --help` by the packaging tests.

_pelrinctl() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local global_options="--simulate --simulate-log --help --version"

  # The value of an option.
  case $prev in
    --simulate)
      COMPREPLY=($(compgen -W "wired receiver both" -- "$cur"))
      return
      ;;
    --simulate-log | --file | --library)
      COMPREPLY=($(compgen -f -- "$cur"))
      compopt -o filenames 2>/dev/null
      return
      ;;
    --slot)
      COMPREPLY=($(compgen -W "0 1 2 3 4" -- "$cur"))
      return
      ;;
    --press-every | --into)
      return
      ;;
  esac

  # The command words so far, and how many plain arguments follow the last of them.
  local command= subcommand= arguments=0 i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --simulate | --simulate-log | --file | --library | --slot | --press-every | --into)
        ((i++))
        ;;
      -*) ;;
      *)
        if [[ -z $command ]]; then
          command=$word
        elif [[ ($command == profile || $command == macros) && -z $subcommand ]]; then
          subcommand=$word
        else
          ((arguments++))
        fi
        ;;
    esac
  done

  local words=
  case $command in
    "")
      words="profiles profile apply list status reset watch macros $global_options"
      ;;
    profile)
      case $subcommand in
        "") words="export import select --help" ;;
        export | import)
          if ((arguments == 0)); then
            words="0 1 2 3 4"
          elif ((arguments == 1)) && [[ $cur != -* ]]; then
            COMPREPLY=($(compgen -f -- "$cur"))
            compopt -o filenames 2>/dev/null
            return
          fi
          ;;
        select)
          ((arguments == 0)) && words="0 1 2 3 4"
          ;;
      esac
      ;;
    macros)
      case $subcommand in
        "") words="export export-all import --help" ;;
        export)
          if ((arguments == 1)) && [[ $cur != -* ]]; then
            COMPREPLY=($(compgen -f -- "$cur"))
            compopt -o filenames 2>/dev/null
            return
          fi
          ;;
        export-all)
          if ((arguments == 0)) && [[ $cur != -* ]]; then
            COMPREPLY=($(compgen -f -- "$cur"))
            compopt -o filenames 2>/dev/null
            return
          fi
          ;;
        import)
          if ((arguments == 0)) && [[ $cur != -* ]]; then
            COMPREPLY=($(compgen -f -- "$cur"))
            compopt -o filenames 2>/dev/null
            return
          fi
          words="--into --force --help"
          ;;
      esac
      ;;
    apply) words="--slot --file --library --dry-run --help $global_options" ;;
    reset) words="--yes -y --help $global_options" ;;
    watch) words="--press-every --help $global_options" ;;
    profiles | list | status) words="--help $global_options" ;;
  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
}
complete -F _pelrinctl pelrinctl
