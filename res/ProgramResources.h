#pragma once

#include "platform/Resources.h"

// The program's dialog templates, strings and icon, for its application object.
const ResourceTable& ProgramResources();
