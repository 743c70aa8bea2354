#pragma once
// The engine's map from C-string names to values. Keys are owned copies,
// ordered byte-wise as unsigned characters (the order of strcmp).

#include "core/SmartPtr.h"

#include <cstring>
#include <map>
#include <memory>
#include <type_traits>

namespace core {

struct less_str {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

template <typename V>
class CKHashMapBase {
public:
    using Map = std::map<const char*, V, less_str>;
    using const_iterator = typename Map::const_iterator;

    explicit CKHashMapBase(V defaultValue = V()) : mDefault(std::move(defaultValue)) {}
    CKHashMapBase(const CKHashMapBase&) = delete;
    CKHashMapBase& operator=(const CKHashMapBase&) = delete;
    virtual ~CKHashMapBase() { clearEntries(false); }

    // Called by getOrInsert for a missing key; it may put the key itself.
    virtual V getDefault(const char* /*key*/) { return mDefault; }
    // Receives values displaced by put or clear when the dispose flag is set.
    virtual void disposeValue(V value) = 0;

    virtual V get(const char* key) const {
        auto it = mEntries.find(key);
        return it == mEntries.end() ? mDefault : it->second;
    }

    // True when an entry with that key existed and was replaced.
    bool put(const char* key, V value) {
        auto it = mEntries.find(key);
        if (it == mEntries.end()) {
            mEntries.emplace(copyKey(key), std::move(value));
            return false;
        }
        if (mDispose) {
            disposeValue(it->second);
        }
        // Keep the key array: the keys are equal.
        it->second = std::move(value);
        return true;
    }

    V getOrInsert(const char* key) {
        auto it = mEntries.find(key);
        if (it != mEntries.end()) {
            return it->second;
        }
        V value = getDefault(key);
        // The default may have registered the key itself (a resolver that
        // puts what it found): that entry stands, and no key copy is made.
        it = mEntries.find(key);
        if (it != mEntries.end()) {
            return it->second;
        }
        mEntries.emplace(copyKey(key), value);
        return value;
    }

    // Removes the entry; true when there was one.
    bool remove(const char* key) {
        auto it = mEntries.find(key);
        if (it == mEntries.end()) {
            return false;
        }
        const char* stored = it->first;
        if (mDispose) {
            disposeValue(it->second);
        }
        mEntries.erase(it);
        delete[] stored;
        return true;
    }

    bool contains(const char* key) const { return mEntries.find(key) != mEntries.end(); }
    void clear() { clearEntries(mDispose); }
    std::size_t size() const { return mEntries.size(); }
    const_iterator begin() const { return mEntries.begin(); }
    const_iterator end() const { return mEntries.end(); }

    void setDispose(bool dispose) { mDispose = dispose; }
    bool getDispose() const { return mDispose; }
    const V& getDefaultValue() const { return mDefault; }

private:
    static const char* copyKey(const char* key) {
        const std::size_t length = std::strlen(key) + 1;
        char* copy = new char[length];
        std::memcpy(copy, key, length);
        return copy;
    }

    void clearEntries(bool dispose) {
        for (auto it = mEntries.begin(); it != mEntries.end();) {
            const char* stored = it->first;
            if (dispose) {
                disposeValue(it->second);
            }
            it = mEntries.erase(it);
            delete[] stored;
        }
    }

    Map mEntries;
    bool mDispose = false;
    V mDefault;
};

// For counted values (SmartPtr<X>: the entry's reference is released with it)
// and raw pointers (X*: a disposed value is deleted).
template <typename V>
class CKHashMap : public CKHashMapBase<V> {
public:
    using CKHashMapBase<V>::CKHashMapBase;
    ~CKHashMap() override = default;

    void disposeValue(V value) override {
        if constexpr (std::is_pointer_v<V>) {
            delete value;
        }
    }
};

// For plain values such as enumerations.
template <typename V>
class CKHashMapValue : public CKHashMapBase<V> {
public:
    explicit CKHashMapValue(V defaultValue = V()) : CKHashMapBase<V>(defaultValue) {}
    void disposeValue(V) override {}
};

} // namespace core
