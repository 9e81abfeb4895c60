// Reference counting shared by every object of the platform and its providers.
#pragma once

#include <atomic>
#include <initializer_list>

#include "platform/mapi/mapi_guids.h"
#include "platform/mapi/mapi_interfaces.h"

namespace Morwick::platform {

// Implements IUnknown for an interface. QueryInterface answers IID_IUnknown and the ids given
// by the derived class through Answers().
template <class Interface>
class UnknownImpl : public Interface {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT QueryInterface(REFIID riid, LPVOID* ppvObj) override {
    if (ppvObj == nullptr) return E_POINTER;
    *ppvObj = nullptr;
    if (!(riid == IID_IUnknown) && !Answers(riid)) return E_NOINTERFACE;
    AddRef();
    *ppvObj = static_cast<Interface*>(this);
    return S_OK;
  }

 protected:
  UnknownImpl() = default;
  ~UnknownImpl() override = default;
  virtual bool Answers(REFIID riid) const = 0;

 private:
  std::atomic<ULONG> refs_{1};
};

// Holds one reference and releases it; for objects the platform keeps.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(T* adopted) : p_(adopted) {}
  ComPtr(const ComPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
  ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ComPtr& operator=(ComPtr o) noexcept { std::swap(p_, o.p_); return *this; }
  ~ComPtr() { if (p_) p_->Release(); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T** put() { reset(); return &p_; }
  T* detach() { T* p = p_; p_ = nullptr; return p; }
  void reset() { if (p_) p_->Release(); p_ = nullptr; }
  // A new reference for a caller's out pointer.
  T* share() const { if (p_) p_->AddRef(); return p_; }

 private:
  T* p_ = nullptr;
};

}  // namespace Morwick::platform
