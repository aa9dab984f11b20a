/*
 * Plain value types for 2D work: vectors, rectangles, colours, affine transforms and linear
 * interpolation between them. Node2D builds a Transform2D from its position, rotation and scale,
 * multiplies it by those of its ancestors, and uses the inverse to bring a global point back to
 * local space. Zero-length vectors and singular matrices get a default value instead of an error.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace zk {

struct Vec2 {
  double x = 0.0;
  double y = 0.0;

  constexpr Vec2() = default;
  constexpr Vec2(double x_, double y_) : x(x_), y(y_) {}

  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(double s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(double s) const { return {x / s, y / s}; }
  constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr Vec2& operator*=(double s) { x *= s; y *= s; return *this; }
  constexpr bool operator==(const Vec2&) const = default;

  double length() const { return std::sqrt(x * x + y * y); }
  constexpr double length_squared() const { return x * x + y * y; }
  constexpr double dot(Vec2 o) const { return x * o.x + y * o.y; }
  // The zero vector has no direction and comes back as zero, which avoids NaN from 0/0; (3, 4)
  // gives (0.6, 0.8).
  Vec2 normalized() const {
    double l = length();
    return l > 0.0 ? Vec2{x / l, y / l} : Vec2{};
  }
  double distance_to(Vec2 o) const { return (*this - o).length(); }
};

inline constexpr Vec2 operator*(double s, Vec2 v) { return v * s; }

struct Rect {
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  double h = 0.0;

  constexpr double left() const { return x; }
  constexpr double right() const { return x + w; }
  constexpr double top() const { return y; }
  constexpr double bottom() const { return y + h; }
  constexpr Vec2 position() const { return {x, y}; }
  constexpr Vec2 size() const { return {w, h}; }
  constexpr Vec2 center() const { return {x + w * 0.5, y + h * 0.5}; }
  // Half-open: with x = 0 and w = 10, 0 is inside and 10 is not, so rectangles side by side never
  // share a point.
  constexpr bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  // Strict comparisons: rectangles that only touch along an edge do not intersect.
  constexpr bool intersects(const Rect& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
  constexpr bool operator==(const Rect&) const = default;
};

struct Color {
  double r = 1.0;
  double g = 1.0;
  double b = 1.0;
  double a = 1.0;

  constexpr bool operator==(const Color&) const = default;
  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  static constexpr Color rgb8(int r, int g, int b, int a = 255) {
    return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
  }
};

// A 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Transform2D {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;

  // Scales first, then rotates, then moves; (a, b) and (c, d) are where the unit x and y axes
  // land.
  static Transform2D make(Vec2 pos, double rotation, Vec2 scale) {
    double cs = std::cos(rotation), sn = std::sin(rotation);
    return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, pos.x, pos.y};
  }
  constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The product applies `o` first, so a chain reads parent * child.
  constexpr Transform2D operator*(const Transform2D& o) const {
    return {a * o.a + c * o.b,         b * o.a + d * o.b,         a * o.c + c * o.d,
            b * o.c + d * o.d,         a * o.tx + c * o.ty + tx,  b * o.tx + d * o.ty + ty};
  }
  constexpr Vec2 origin() const { return {tx, ty}; }
  double rotation() const { return std::atan2(b, a); }
  // The x scale is a length and never negative, so mirroring shows up in y: a scale of (-1, 1)
  // reads back as (1, -1), with half a turn in rotation().
  Vec2 scale() const {
    double det = a * d - b * c;
    double sx = std::sqrt(a * a + b * b);
    return {sx, sx > 0.0 ? det / sx : 0.0};
  }
  // A zero determinant gives the identity. Otherwise scale 2 with tx 10 inverts to scale 0.5 with
  // tx -5, taking 14 back to 2.
  Transform2D inverse() const {
    double det = a * d - b * c;
    if (det == 0.0) return {};
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
};

// `t` is not clamped: lerp(10, 20, 1.5) is 25.
inline constexpr double lerp(double a, double b, double t) { return a + (b - a) * t; }
inline constexpr Vec2 lerp(Vec2 a, Vec2 b, double t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }
inline constexpr Color lerp(const Color& a, const Color& b, double t) {
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

}  // namespace zk
