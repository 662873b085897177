// The program's two window records: the main window's and the About box's.
#pragma once

#include "gui/app/window_record.h"

GuiWindow& MainWindow();
GuiWindow& AboutBox();
