#pragma once

// Moved to the kit; kept while the setup sheet still names this path.
#include "App/UI/Kit/Binding.hpp"
