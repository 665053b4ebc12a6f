#pragma once
// Registers the boot scene's components by their class names.
void RegisterBootTypes();
