// AppContext: what one run of the window carries besides its ProgramSession (which owns the language
// table, the library, the settings and the DPI table): the toolkit's UiContext, the tree selection and the
// keyboard-hook factory. The program's main owns it and hands it by reference to the main window, which
// hands it (or its UiContext) to every window it opens; nothing of it is process-wide, so tests can run
// two of them side by side.
#pragma once

#include <functional>

#include "app/keyboard_hook/keyboard_hook.h"
#include "macros/macro_library.h"
#include "ui/ui_context.h"

namespace pelrin::app {

// Makes the keyboard hook a window's bridge starts; empty: CreateKeyboardHook(). Tests hand their own.
using KeyHookFactory = std::function<KeyboardHookChoice()>;

struct AppContext {
  // Scale, DPI ratio, font, skin folder and missing skin files of every window of the program.
  UiContext ui;
  // The tree selection shared by the main window, the macro manager and the macro-select dialog.
  MacroItemLocation selection;
  KeyHookFactory hookFactory;
};

}  // namespace pelrin::app
