/*
 * Turns a ball view into its camera numbers and matrices, and places the square viewport they are
 * drawn in. BallCameraOf picks the eye and clip planes, CameraMatrices builds the projection and
 * model-view from them, and CentredSquare gives the square that the aspect-1 projection assumes.
 */
#include "view/ball_camera.h"

#include "view/matrix.h"

namespace kuvo {

// Sphere and tile share one eye at z = -1.3. The planet eye sits near the ball's surface, just
// inside the 0.9 or 1.0 radius, with a near plane close enough and a far plane deep enough to keep
// the globe in view.
BallCamera BallCameraOf(bool lensTables, BallView view) {
  const float radius = lensTables ? 1.0f : 0.9f;
  if (view != BallView::kPlanet) return {-1.3f, 0.5f, 100.0f, radius};
  // The little planet looks from the ball's surface (just inside the globe).
  return {lensTables ? -1.0f : -0.88f, 0.001f, 80000.0f, radius};
}

// The view is LookAt × Rx(pitch) × Ry(yaw), so vertices turn by yaw first, then pitch, then go to
// the eye. The projection uses aspect 1 because drawing happens on a square viewport.
void CameraMatrices(float eyeZ, float nearPlane, float farPlane, float yaw, float pitch, float fov, float* view,
                    float* proj) {
  IdentityM(proj);
  PerspectiveM(proj, fov, 1.0f, nearPlane, farPlane);
  IdentityM(view);
  LookAtM(view, 0.0f, 0.0f, eyeZ, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
  float rotation[16];
  float product[16];
  RotateM(rotation, pitch, 1.0f, 0.0f, 0.0f);
  MultiplyM(product, view, rotation);
  RotateM(rotation, yaw, 0.0f, 1.0f, 0.0f);
  MultiplyM(view, product, rotation);
}

// Example: 400×600 gives x = -100, y = 0, side 600. The negative offset lets the square spill past
// the narrow sides equally.
SquareViewport CentredSquare(int width, int height) {
  if (height > width) return {(width - height) / 2, 0, height};
  return {0, (height - width) / 2, width};
}

}  // namespace kuvo
