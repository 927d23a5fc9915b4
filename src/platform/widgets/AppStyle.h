#pragma once

// The program's look: the Fusion style with its light palette.
void applyLightStyle();

// Registers the icons, pictures and forms' resources of the library; safe to call more than once.
void ensureAppResources();
