#pragma once

// The kit's font roles and foreground, under the name the views include.
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
