// A world position or direction: three 32-bit floats in world units.
#pragma once

struct Vec3 {
    float x;
    float y;
    float z;
};
