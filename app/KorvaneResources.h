// KorvaneResources: fills the kit's resource tables with the main program's
// menus, toolbars, command strings and icons. Called once before the frame is
// made. User-interface thread.
#pragma once

namespace korvane {
void registerKorvaneResources();
} // namespace korvane
