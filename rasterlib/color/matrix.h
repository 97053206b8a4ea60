// The matrix record of the colour transforms: doubles row by row on
// normalized samples (1 is full scale). Rows are outputs, columns inputs; an
// affine matrix has an extra column of constants and a last row (0 ... 0 1).
#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

class RstMatrix {
public:
    RstMatrix() = default;
    RstMatrix(uint32_t rows, uint32_t columns, std::vector<double> values, bool affine);
    // An n × n identity (n includes the constant row and column when affine).
    static RstMatrix Identity(uint32_t n, bool affine);

    uint32_t rows() const { return rows_; }
    uint32_t columns() const { return columns_; }
    bool affine() const { return affine_; }
    // Channels the matrix reads and writes (the constant column and row excluded).
    uint32_t inputs() const { return affine_ ? columns_ - 1 : columns_; }
    uint32_t outputs() const { return affine_ ? rows_ - 1 : rows_; }

    double at(uint32_t row, uint32_t column) const { return values_[size_t(row) * columns_ + column]; }
    double& at(uint32_t row, uint32_t column) { return values_[size_t(row) * columns_ + column]; }
    const std::vector<double>& values() const { return values_; }

    // Every value 0, or no values.
    bool is_empty() const;
    // Square, ones on the diagonal, zeros elsewhere.
    bool is_identity() const;

    // The usual row-by-column product; affine when both are. An empty matrix
    // results when the shapes do not fit.
    RstMatrix operator*(const RstMatrix& right) const;

    // False when there is no inverse (not square, or a determinant of exactly
    // 0). Inverting a matrix that remembers the values it was inverted from
    // gives exactly those values back.
    bool inverse(RstMatrix& result) const;

private:
    std::vector<double> values_;
    uint32_t rows_ = 0;
    uint32_t columns_ = 0;
    std::vector<double> inverted_from_;
    bool affine_ = false;
};
