// The distribution window: the density of the chosen distribution with the tail the Type I error
// counts shaded and the statistic marked, and under it, as text that can be selected and copied,
// the exact p and the critical values. An ordinary sizable frame owned by the main window,
// opened from the main window's system menu ("Distribution...") or with F2; it follows every
// change of the calculator's question in the same keystroke.
#pragma once

#include <vector>

#include "calc/distribution_view.h"
#include "platform/pm.h"

// The command that opens the window, and the window's identifier.
inline constexpr USHORT kIdDistributionWindow = 3030;
inline constexpr USHORT kIdDistributionText = 3031;
inline constexpr USHORT kIdDistributionPicture = 3032;

// Adds "Distribution..." to the main window's system menu and F2 to its keys, both giving
// WM_COMMAND kIdDistributionWindow to its client.
void AddDistributionCommands(HWND mainFrame);

// Opens the window beside the main window, or brings it to the front when it is open.
void ShowDistributionWindow();

// Closes the window if it is open, as its Close does.
void CloseDistributionWindow();

// The window's frame, or 0 while it is closed.
HWND DistributionFrame();

// Where the picture's last paint put its texts (tick labels, the statistic), in the picture's
// window: none of them overlap, whatever the window's size.
std::vector<RECTL> DistributionLabels();

// Brings the open window in line with the calculator's question; nothing while it is closed.
void FollowQuestion(const DistributionQuestion& question);

// Registers the window's classes; done once at start.
void RegisterDistributionClasses(HAB hab);
