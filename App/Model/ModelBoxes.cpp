#include "App/Model/ModelBoxes.hpp"

// The boxes are header-only; this file gives their meta-objects a home.
