/*
 * Implements the layer's 4 × 4 transform operations over the row-vector struct declared in the
 * header. Composition is a plain matrix product done on an array copy that toArray and fromArray
 * make of the sixteen fields. Translate, Scale and Rotate build a basic matrix with the matching
 * Make function and concatenate it ahead of the given transform. Inversion runs Gauss-Jordan
 * elimination on the same array copy. The affine functions move the 2-D part in and out of m11,
 * m12, m21, m22, m41 and m42.
 */
#include "platform/graphics/CATransform3D.h"

#include <cmath>

namespace {

using Matrix = CGFloat[4][4];

void toArray(const CATransform3D& t, Matrix m)
{
    // Reads the sixteen fields as consecutive values in row order, so index i lands in row i / 4
    // and column i % 4; for example i = 6 is m23, which goes to m[1][2].
    const CGFloat* src = &t.m11;
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = src[i];
}

CATransform3D fromArray(const Matrix m)
{
    CATransform3D t;
    CGFloat* dst = &t.m11;
    for (int i = 0; i < 16; ++i) dst[i] = m[i / 4][i % 4];
    return t;
}

}  // namespace

bool CATransform3DIsIdentity(const CATransform3D& t) { return t == CATransform3DIdentity; }

CATransform3D CATransform3DMakeTranslation(CGFloat tx, CGFloat ty, CGFloat tz)
{
    // A default-built transform is the identity, so only the translation row has to be set.
    CATransform3D t;
    t.m41 = tx;
    t.m42 = ty;
    t.m43 = tz;
    return t;
}

CATransform3D CATransform3DMakeScale(CGFloat sx, CGFloat sy, CGFloat sz)
{
    CATransform3D t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

CATransform3D CATransform3DMakeRotation(CGFloat angle, CGFloat x, CGFloat y, CGFloat z)
{
    CGFloat len = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction to normalise, so the rotation falls back to the identity
    // instead of dividing by zero.
    if (len == 0) return CATransform3DIdentity;
    x /= len;
    y /= len;
    z /= len;
    // For example, a quarter turn about z gives c = 0 and s = 1, so m11 = 0, m12 = 1, m21 = -1 and
    // m22 = 0, and the row vector (1, 0) maps to (0, 1).
    CGFloat c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    CATransform3D t;
    t.m11 = x * x * k + c;
    t.m12 = x * y * k + z * s;
    t.m13 = x * z * k - y * s;
    t.m21 = y * x * k - z * s;
    t.m22 = y * y * k + c;
    t.m23 = y * z * k + x * s;
    t.m31 = z * x * k + y * s;
    t.m32 = z * y * k - x * s;
    t.m33 = z * z * k + c;
    return t;
}

CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b)
{
    Matrix ma, mb, r;
    toArray(a, ma);
    toArray(b, mb);
    // The result is r = ma · mb, and a row vector is multiplied as p · a · b, so a acts first. For
    // example, Concat(translate x by 1, scale by 2) gives m41 = 2, which sends the origin to x =
    // 2.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            CGFloat sum = 0;
            for (int k = 0; k < 4; ++k) sum += ma[i][k] * mb[k][j];
            r[i][j] = sum;
        }
    return fromArray(r);
}

CATransform3D CATransform3DTranslate(const CATransform3D& t, CGFloat tx, CGFloat ty, CGFloat tz)
{
    // The new translation comes first in the product, so a point is translated and then mapped by
    // t.
    return CATransform3DConcat(CATransform3DMakeTranslation(tx, ty, tz), t);
}

CATransform3D CATransform3DScale(const CATransform3D& t, CGFloat sx, CGFloat sy, CGFloat sz)
{
    return CATransform3DConcat(CATransform3DMakeScale(sx, sy, sz), t);
}

CATransform3D CATransform3DRotate(const CATransform3D& t, CGFloat angle, CGFloat x, CGFloat y, CGFloat z)
{
    return CATransform3DConcat(CATransform3DMakeRotation(angle, x, y, z), t);
}

CATransform3D CATransform3DInvert(const CATransform3D& t)
{
    // Gauss-Jordan elimination with partial pivoting.
    Matrix m, inv;
    toArray(t, m);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) inv[i][j] = i == j ? 1 : 0;
    // Each pass picks the row with the largest entry in this column, which keeps the division
    // below away from tiny pivots.
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) pivot = row;
        // A zero pivot means the matrix is singular. The partly reduced copy is dropped and t is
        // returned unchanged.
        if (m[pivot][col] == 0) return t;
        if (pivot != col)
            for (int j = 0; j < 4; ++j) {
                std::swap(m[pivot][j], m[col][j]);
                std::swap(inv[pivot][j], inv[col][j]);
            }
        // Dividing the pivot row makes the pivot 1. Eliminating the column from every other row
        // then leaves m as the identity after four passes, with inv holding the inverse.
        CGFloat p = m[col][col];
        for (int j = 0; j < 4; ++j) {
            m[col][j] /= p;
            inv[col][j] /= p;
        }
        for (int row = 0; row < 4; ++row) {
            if (row == col) continue;
            CGFloat f = m[row][col];
            if (f == 0) continue;
            for (int j = 0; j < 4; ++j) {
                m[row][j] -= f * m[col][j];
                inv[row][j] -= f * inv[col][j];
            }
        }
    }
    return fromArray(inv);
}

bool CATransform3DIsAffine(const CATransform3D& t)
{
    // Checks for no z mixing (m13, m23, m31, m32), z kept at scale 1 with no z translation (m33,
    // m43), and no perspective column (m14, m24, m34, m44).
    return t.m13 == 0 && t.m23 == 0 && t.m31 == 0 && t.m32 == 0 && t.m33 == 1 && t.m43 == 0 && t.m14 == 0 &&
           t.m24 == 0 && t.m34 == 0 && t.m44 == 1;
}

CATransform3D CATransform3DMakeAffineTransform(CGAffineTransform m)
{
    CATransform3D t;
    t.m11 = m.a;
    t.m12 = m.b;
    t.m21 = m.c;
    t.m22 = m.d;
    t.m41 = m.tx;
    t.m42 = m.ty;
    return t;
}

CGAffineTransform CATransform3DGetAffineTransform(const CATransform3D& t)
{
    // Copies the 2-D fields without checking CATransform3DIsAffine, so any z or perspective terms
    // are dropped silently.
    return CGAffineTransform{t.m11, t.m12, t.m21, t.m22, t.m41, t.m42};
}

CGPoint CATransform3DApplyToPoint(const CATransform3D& t, CGPoint p)
{
    // The point has z = 0, so row 3 (m31 to m34) never contributes.
    CGFloat x = p.x * t.m11 + p.y * t.m21 + t.m41;
    CGFloat y = p.x * t.m12 + p.y * t.m22 + t.m42;
    CGFloat w = p.x * t.m14 + p.y * t.m24 + t.m44;
    // The divide is skipped when w is 1, where it would change nothing, and when w is 0, where it
    // would be undefined. For example, with m14 = 0.5 the point (2, 0) gets w = 2, so x is halved.
    if (w != 0 && w != 1) {
        x /= w;
        y /= w;
    }
    return {x, y};
}
