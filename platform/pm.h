// The window system and control program, as the program and its framework call them.
#pragma once

#include "platform/base/types.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dos/dos.h"
#include "platform/dos/resources.h"
#include "platform/gpi/drawing.h"
#include "platform/gpi/font_api.h"
#include "platform/gpi/gpi.h"
#include "platform/gpi/image_file.h"
#include "platform/help/help.h"
#include "platform/wm/constants.h"
#include "platform/wm/resources.h"
#include "platform/wm/wm.h"
