#pragma once

// The main-thread holders the views observe, each with its area.
#include "App/Access/AccessBox.hpp"
#include "App/Maintenance/MaintenanceBox.hpp"
#include "App/Updates/UpdaterBox.hpp"
