// Everything the application describes a form with.
#pragma once

#include "builder/browse.h"
#include "builder/build_state.h"
#include "builder/containers.h"
#include "builder/dialogs.h"
#include "builder/placement.h"
#include "builder/realize.h"
#include "builder/records.h"
#include "builder/table.h"
#include "builder/timeout.h"
#include "builder/values.h"
#include "builder/widgets.h"
