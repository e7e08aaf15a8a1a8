// The macro library as the tree list shows it: rows in tree order and the tree selection the macro
// windows share.
#pragma once

#include <vector>

#include "macros/macro_library.h"
#include "ui/list_controls.h"

namespace pelrin::app {

class LibraryTreeModel : public ITreeListModel {
 public:
  // Both outlive the model; `selection` is the shared tree selection.
  LibraryTreeModel(MacroLibrary& library, MacroItemLocation& selection);

  int VisibleRowCount() const override { return static_cast<int>(rows_.size()); }
  TreeAddress RowAddress(int row) const override;
  TreeNodeView Node(const TreeAddress& address) const override;
  void SetExpanded(const TreeAddress& address, bool expanded) override;
  void Select(const TreeAddress& address) override;

  // Takes the rows anew; call after the library changed.
  void Refresh();
  // The row that shows the selection, -1 when it is not shown.
  int SelectedRow() const;
  const std::vector<MacroTreeRow>& Rows() const { return rows_; }
  MacroLibrary& Library() { return library_; }
  const MacroItemLocation& Selection() const { return selection_; }

  static TreeAddress AddressOf(const MacroItemLocation& location);
  static MacroItemLocation LocationOf(const TreeAddress& address);

 private:
  MacroLibrary& library_;
  MacroItemLocation& selection_;
  std::vector<MacroTreeRow> rows_;
};

// Shows the tree list from its top with the model's selection, after the library or its folders changed.
void ShowTree(CEditShowList& list, LibraryTreeModel& model);

}  // namespace pelrin::app
