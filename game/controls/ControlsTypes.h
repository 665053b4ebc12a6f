#pragma once
// Registers the on-screen stick and the autopilot by their class names.
void RegisterControlsTypes();
