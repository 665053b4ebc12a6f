#pragma once
// Registers the level scenes' gameplay components by their class names.
void RegisterGameplayTypes();
