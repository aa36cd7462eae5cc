// A growable array of plain values kept with malloc/realloc. Large blocks
// grow by remapping pages instead of copying them, so arrays of millions of
// entries can grow in small steps (little slack) at almost no cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace pellmar {

template <class T>
class TPodArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    TPodArray() = default;
    ~TPodArray() { std::free(data_); }
    TPodArray(const TPodArray& other) { *this = other; }
    TPodArray& operator=(const TPodArray& other) {
        if (this != &other) {
            clear();
            reserve(other.size_);
            if (other.size_) std::memcpy(data_, other.data_, other.size_ * sizeof(T));
            size_ = other.size_;
        }
        return *this;
    }
    TPodArray(TPodArray&& other) noexcept { swap(other); }
    TPodArray& operator=(TPodArray&& other) noexcept {
        swap(other);
        return *this;
    }
    void swap(TPodArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return capacity_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& back() { return data_[size_ - 1]; }

    void reserve(size_t n) {
        if (n <= capacity_) return;
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* p = std::realloc(data_, n * sizeof(T));
        if (!p) throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        capacity_ = n;
    }
    // Grows by an eighth at least: enough for amortised O(1) appends while
    // keeping the unused tail small.
    void grow_for(size_t n) {
        size_t step = capacity_ + capacity_ / 8 + 256;
        if (n > capacity_) reserve(n > step ? n : step);
    }
    void push_back(T v) {
        grow_for(size_ + 1);
        data_[size_++] = v;
    }
    // New entries are left uninitialised unless a fill value is given.
    void resize(size_t n) {
        grow_for(n);
        size_ = n;
    }
    void assign(size_t n, T v) {
        resize(n);
        for (size_t i = 0; i < n; ++i) data_[i] = v;
    }
    void clear() { size_ = 0; }
    // Drops the unused tail; realloc hands its pages back without a copy.
    void shrink_to_fit() {
        if (size_ == capacity_) return;
        if (size_ == 0) return release();
        if (void* p = std::realloc(data_, size_ * sizeof(T))) {
            data_ = static_cast<T*>(p);
            capacity_ = size_;
        }
    }
    // Hands the memory back.
    void release() {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    T* data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};

}  // namespace pellmar
