#pragma once
// NativeArray<T>: a persistent buffer that jobs work on, and NativeSlice<T>: a view of part of one.
//
// A buffer is allocated once (zero-filled or copied from values) and freed with Dispose (or when the last owner
// goes). The storage is shared with every slice taken from it, so a job that still runs over a slice keeps the
// memory alive even when its owner disposes the array too early: the owner must still complete its jobs before
// it reads or rewrites the buffer, but a mistake costs a stale buffer, never freed memory under a worker.
//
// Neither type synchronises anything: while a job writes a slice, the main thread must not touch that range.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace engine {

template <class T>
class NativeSlice {
public:
    NativeSlice() = default;

    int Length() const { return length_; }
    T& operator[](int i) const { return data_[i]; }
    T* data() const { return data_; }
    T* begin() const { return data_; }
    T* end() const { return data_ + length_; }
    std::span<T> AsSpan() const { return {data_, static_cast<std::size_t>(length_)}; }

private:
    template <class U>
    friend class NativeArray;
    NativeSlice(std::shared_ptr<T[]> keep, T* data, int length) : keep_(std::move(keep)), data_(data), length_(length) {}

    std::shared_ptr<T[]> keep_;
    T* data_ = nullptr;
    int length_ = 0;
};

template <class T>
class NativeArray {
public:
    NativeArray() = default;
    // A zero-filled buffer of `length` items (length >= 0).
    explicit NativeArray(int length) { Allocate(length); }
    // A buffer holding a copy of `values`.
    explicit NativeArray(std::span<const T> values) {
        Allocate(static_cast<int>(values.size()));
        CopyFrom(values);
    }
    NativeArray(const NativeArray&) = delete;
    NativeArray& operator=(const NativeArray&) = delete;
    NativeArray(NativeArray&& o) noexcept : storage_(std::move(o.storage_)), length_(o.length_) { o.length_ = 0; }
    NativeArray& operator=(NativeArray&& o) noexcept {
        storage_ = std::move(o.storage_);
        length_ = o.length_;
        o.length_ = 0;
        return *this;
    }

    bool IsCreated() const { return storage_ != nullptr; }
    int Length() const { return length_; }
    T& operator[](int i) { return storage_[i]; }
    const T& operator[](int i) const { return storage_[i]; }
    T* data() { return storage_.get(); }
    const T* data() const { return storage_.get(); }
    std::span<T> AsSpan() { return {storage_.get(), static_cast<std::size_t>(length_)}; }
    std::span<const T> AsSpan() const { return {storage_.get(), static_cast<std::size_t>(length_)}; }

    // Items [start, start + length); throws std::out_of_range when the range leaves the buffer.
    NativeSlice<T> Slice(int start, int length) const {
        if (start < 0 || length < 0 || start > length_ || length > length_ - start)
            throw std::out_of_range("NativeArray::Slice: range " + std::to_string(start) + "+" +
                                    std::to_string(length) + " outside a buffer of " + std::to_string(length_));
        return NativeSlice<T>(storage_, storage_.get() + start, length);
    }
    NativeSlice<T> Slice() const { return Slice(0, length_); }

    // Copies `values` into the buffer; throws std::length_error when the sizes differ.
    void CopyFrom(std::span<const T> values) {
        if (static_cast<int>(values.size()) != length_) throw std::length_error("NativeArray::CopyFrom: size mismatch");
        std::copy(values.begin(), values.end(), storage_.get());
    }
    // Copies the buffer into `out`; throws std::length_error when the sizes differ.
    void CopyTo(std::span<T> out) const {
        if (static_cast<int>(out.size()) != length_) throw std::length_error("NativeArray::CopyTo: size mismatch");
        std::copy(storage_.get(), storage_.get() + length_, out.begin());
    }

    // Drops this owner's hold on the storage; slices still held by jobs keep it until they end.
    void Dispose() {
        storage_.reset();
        length_ = 0;
    }

private:
    void Allocate(int length) {
        if (length < 0) throw std::invalid_argument("NativeArray: negative length");
        storage_ = std::make_shared<T[]>(static_cast<std::size_t>(length));
        length_ = length;
    }

    std::shared_ptr<T[]> storage_;
    int length_ = 0;
};

}  // namespace engine
