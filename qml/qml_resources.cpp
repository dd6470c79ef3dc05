// The resource bundle itself is attached to this library by CMake; this
// file only gives the library a translation unit.
[[maybe_unused]] static const int orvelQmlResources = 0;
