// The resource bundle itself is attached to this library by CMake.
namespace {
int orvelQmlResources = 0;
}
