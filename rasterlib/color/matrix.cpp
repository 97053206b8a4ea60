// Matrix record operations: product, identity and emptiness tests, inverse.
#include "color/matrix.h"

#include <cmath>
#include <utility>

RstMatrix::RstMatrix(uint32_t rows, uint32_t columns, std::vector<double> values, bool affine)
    : values_(std::move(values)), rows_(rows), columns_(columns), affine_(affine) {
    // A short or empty value vector is padded with zeros to rows × columns, and extra values are
    // dropped, so every at() within the shape is in range.
    values_.resize(size_t(rows) * columns, 0.0);
}

RstMatrix RstMatrix::Identity(uint32_t n, bool affine) {
    // For an affine matrix the constant row gets its 1 in the corner too, which is the (0 ... 0 1)
    // last row.
    RstMatrix m(n, n, {}, affine);
    for (uint32_t i = 0; i < n; ++i)
        m.at(i, i) = 1.0;
    return m;
}

bool RstMatrix::is_empty() const {
    for (double v : values_)
        if (v != 0.0)
            return false;
    return true;
}

bool RstMatrix::is_identity() const {
    // A 0 × 0 matrix is never the identity, though is_empty holds for it.
    if (rows_ != columns_ || rows_ == 0)
        return false;
    for (uint32_t r = 0; r < rows_; ++r)
        for (uint32_t c = 0; c < columns_; ++c)
            if (at(r, c) != (r == c ? 1.0 : 0.0))
                return false;
    return true;
}

RstMatrix RstMatrix::operator*(const RstMatrix& right) const {
    if (columns_ != right.rows_)
        return RstMatrix();
    RstMatrix product(rows_, right.columns_, {}, affine_ && right.affine_);
    for (uint32_t r = 0; r < rows_; ++r)
        for (uint32_t c = 0; c < right.columns_; ++c) {
            double sum = 0.0;
            for (uint32_t k = 0; k < columns_; ++k)
                sum += at(r, k) * right.at(k, c);
            product.at(r, c) = sum;
        }
    return product;
}

bool RstMatrix::inverse(RstMatrix& result) const {
    // The result of an earlier inversion gives back its source values exactly, with no elimination
    // and so no rounding.
    if (!inverted_from_.empty()) {
        result = RstMatrix(columns_, rows_, inverted_from_, affine_);
        result.inverted_from_ = values_;
        return true;
    }
    if (rows_ != columns_ || rows_ == 0)
        return false;

    // Gauss-Jordan elimination with partial pivoting; the product of the
    // pivots is the determinant.
    const uint32_t n = rows_;
    // The working copy is reduced to the identity while inv receives the same row steps, ending as
    // the inverse.
    std::vector<double> a = values_;
    RstMatrix inv = Identity(n, affine_);
    double determinant = 1.0;
    for (uint32_t col = 0; col < n; ++col) {
        uint32_t pivot = col;
        for (uint32_t r = col + 1; r < n; ++r)
            if (std::fabs(a[size_t(r) * n + col]) > std::fabs(a[size_t(pivot) * n + col]))
                pivot = r;
        const double p = a[size_t(pivot) * n + col];
        // After choosing the largest entry as pivot, a zero pivot means the column is all zero
        // from here down, so the matrix is singular.
        if (p == 0.0)
            return false;
        if (pivot != col) {
            for (uint32_t c = 0; c < n; ++c) {
                std::swap(a[size_t(pivot) * n + c], a[size_t(col) * n + c]);
                std::swap(inv.at(pivot, c), inv.at(col, c));
            }
            // Each row swap flips the determinant's sign; for example [[0,2],[3,0]] swaps once,
            // giving -1 × 3 × 2 = -6.
            determinant = -determinant;
        }
        determinant *= p;
        for (uint32_t c = 0; c < n; ++c) {
            a[size_t(col) * n + c] /= p;
            inv.at(col, c) /= p;
        }
        for (uint32_t r = 0; r < n; ++r) {
            if (r == col)
                continue;
            const double f = a[size_t(r) * n + col];
            if (f == 0.0)
                continue;
            for (uint32_t c = 0; c < n; ++c) {
                a[size_t(r) * n + c] -= f * a[size_t(col) * n + c];
                inv.at(r, c) -= f * inv.at(col, c);
            }
        }
    }
    // Nonzero pivots can still multiply to a determinant that underflows to 0, and that case is
    // reported as no inverse.
    if (determinant == 0.0)
        return false;
    inv.inverted_from_ = values_;
    result = std::move(inv);
    return true;
}
