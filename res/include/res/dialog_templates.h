// SPDX-License-Identifier: MIT
// The program's dialog templates, found by resource id.
#pragma once

#include "dlg/dialog_template.h"

namespace kalvex::res {

// The template with this id; throws std::invalid_argument if the program has none.
const kalvex::dlg::DialogTemplate& FindDialogTemplate(int id);

}  // namespace kalvex::res
