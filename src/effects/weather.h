// Weather effects: rain streaks, falling images and snow.
#pragma once

void ClearSnow();
void ClearPetals();
void ClearRain();
