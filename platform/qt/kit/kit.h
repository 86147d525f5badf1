// The whole component kit.
#pragma once

#include "kit/controls.h"
#include "kit/events.h"
#include "kit/file_dialogs.h"
#include "kit/fonts.h"
#include "kit/form.h"
#include "kit/menu.h"
#include "kit/preview_memo.h"
#include "kit/rich_edit.h"
#include "kit/services.h"
#include "kit/thread.h"
#include "kit/translations.h"
