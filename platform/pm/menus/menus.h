// What the accelerator translation asks of the menus.
#pragma once
#include "platform/pm/core/core.h"

namespace zvx::pm {

// Does an item of `menu` (not its submenus) have `ch` as its mnemonic?
bool menu_has_mnemonic(HWND menu, char32_t ch);

}  // namespace zvx::pm
