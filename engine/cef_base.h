// Reference counting and strings shared by the program and every engine library.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>

// Text crossing the engine boundary is UTF-16.
using CefString = std::u16string;
using cef_string_t = CefString;

// One counter per object, shared by every interface it implements (virtual base).
class CefBaseRefCounted {
 public:
  CefBaseRefCounted() = default;
  CefBaseRefCounted(const CefBaseRefCounted&) = delete;
  CefBaseRefCounted& operator=(const CefBaseRefCounted&) = delete;

  void AddRef() const { refs_.fetch_add(1, std::memory_order_relaxed); }
  // Returns true when this was the last reference and the object is gone.
  bool Release() const {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete this;
      return true;
    }
    return false;
  }
  bool HasOneRef() const { return refs_.load(std::memory_order_acquire) == 1; }

 protected:
  virtual ~CefBaseRefCounted() = default;

 private:
  mutable std::atomic<int> refs_{0};
};

// Owning handle; an empty handle means "none".
template <class T>
class CefRefPtr {
 public:
  CefRefPtr() = default;
  CefRefPtr(std::nullptr_t) {}
  CefRefPtr(T* p) : ptr_(p) { if (ptr_) ptr_->AddRef(); }
  CefRefPtr(const CefRefPtr& o) : CefRefPtr(o.ptr_) {}
  CefRefPtr(CefRefPtr&& o) noexcept : ptr_(std::exchange(o.ptr_, nullptr)) {}
  template <class U>
  CefRefPtr(const CefRefPtr<U>& o) : CefRefPtr(o.get()) {}
  ~CefRefPtr() { if (ptr_) ptr_->Release(); }

  CefRefPtr& operator=(CefRefPtr o) noexcept {
    std::swap(ptr_, o.ptr_);
    return *this;
  }

  // Takes over a reference the callee already added (C entry points return such).
  static CefRefPtr Adopt(T* p) {
    CefRefPtr r;
    r.ptr_ = p;
    return r;
  }
  // Hands the reference to the caller (returning from a C entry point).
  T* Detach() { return std::exchange(ptr_, nullptr); }

  T* get() const { return ptr_; }
  operator T*() const { return ptr_; }
  T* operator->() const { return ptr_; }

 private:
  T* ptr_ = nullptr;
};
