// The page's control bar (page_bar.js) reaches the watcher through a few exported
// functions (vunt_*: page_controls.cpp, start/web/start_web.cpp); this tells the page
// they are there.
#pragma once

namespace host {

// Called once the host runs: the page enables its controls.
void StartPageControls();

}  // namespace host
