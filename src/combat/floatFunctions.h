// The plug-in's own single-precision sine, cosine and square root. The C runtimes of the two builds
// disagree in the last bit for some angles, so both builds use these, which give the same bits anywhere.
#pragma once

// Sine and cosine of an angle in radians, each the float nearest the true value (to within one
// rounding of a double-precision evaluation), for every float: the range is reduced exactly, so
// large angles are as good as small ones. Infinity and NaN give NaN.
float sineOf(float radians);
float cosineOf(float radians);

// The correctly rounded square root for 0 and above; NaN (a negative, or NaN itself) for the rest.
float squareRootOf(float value);
