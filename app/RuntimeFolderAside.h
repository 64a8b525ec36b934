// SPDX-License-Identifier: MIT
#pragma once

// Keeps the toolkit from making a runtime folder while the application object starts, where it
// would (Linux and the BSDs on Qt 6.4): see RuntimeFolderAside_xdg.cpp for the cause. Elsewhere
// both calls do nothing.
namespace RuntimeFolderAside {

// Before the application object: when there is no usable runtime folder, the environment is
// set so that none can be made, and the toolkit's words about the folder are kept back.
void Begin();

// The application object has started: the environment as it was, the toolkit's words passed
// on again. Does nothing without a Begin.
void End();

} // namespace RuntimeFolderAside
