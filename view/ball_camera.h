#pragma once
// The camera of the ball views (sphere, tile, planet), shared by the
// player's renderer and the offline view renderer so both draw one picture
// of a view: the eye sits on the axis behind the ball's centre, looks at
// it, turns by pitch (about x) and yaw (about y), and sees through a
// perspective of `fov` degrees on a square of the window's longer side.
// Plain C++; angles in degrees.

namespace kuvo {

enum class BallView { kSphere, kTile, kPlanet };

struct BallCamera {
  float eyeZ;       // the eye at (0, 0, eyeZ), looking at the centre
  float nearPlane;
  float farPlane;
  float radius;     // the ball's radius
};

// lensTables: the ball built from dual-fisheye lens tables (front pole +x);
// otherwise the equirectangular globe (north pole +y).
BallCamera BallCameraOf(bool lensTables, BallView view);

// Projection and model-view matrices (column-major) of an eye at eyeZ.
void CameraMatrices(float eyeZ, float nearPlane, float farPlane, float yaw, float pitch, float fov, float* view,
                    float* proj);

// The square viewport of side max(width, height) centred on the window, in
// GL's window coordinates (origin bottom left).
struct SquareViewport {
  int x, y, side;
};
SquareViewport CentredSquare(int width, int height);

}  // namespace kuvo
