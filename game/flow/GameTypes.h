#pragma once
// Registers the game's components (boot scene and level scenes) by their class names.
void RegisterGameplayTypes();
