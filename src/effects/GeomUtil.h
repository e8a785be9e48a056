#pragma once

/// Small geometry tests in whole points. Created during the library's static initialisation and never destroyed;
/// it holds no state, so any thread may call it.
class GeomUtil {
public:
    /// The one instance (never null).
    static GeomUtil* getInstance() { return instance; }

    /// True when (x, y) lies strictly inside the rectangle whose bottom-left corner is (left, bottom): a point on
    /// an edge is outside.
    bool isInRefRect(int x, int y, int left, int bottom, int width, int height) const;

    static GeomUtil* instance;

private:
    GeomUtil() = default;
};
