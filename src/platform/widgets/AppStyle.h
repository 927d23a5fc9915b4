#pragma once

// The program's look: the Fusion style with its light palette.
void applyLightStyle();

class QIcon;

// The program's icon, in every size the resources hold (drawn by scripts/make-icon.sh).
QIcon programIcon();

// Registers the icons, pictures and forms' resources of the library; safe to call more than once.
void ensureAppResources();
