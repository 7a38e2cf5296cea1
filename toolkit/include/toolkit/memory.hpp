#pragma once
// Per-id memory: typed values that widgets keep between frames.
//
// Entries are keyed by (Id, type), so the same id can hold a rectangle and a
// text without clashing. The memory lives with the toolkit context (one per
// ImGui context), is never written to disk, and starts empty. Get it inside a
// frame with `toolkit::memory()` (context.hpp).
//
//     auto& mem = toolkit::memory();
//     mem.insert(row_key, rect);                     // store / replace
//     if (const Rect* r = mem.get<Rect>(row_key)) ...
//     std::string& buf = mem.get_or_insert<std::string>(key, name);
//     mem.remove<std::string>(key);                   // returns the old value
//
// A reference or pointer obtained here stays valid until that entry is removed
// or replaced. Values may be move-only.

#include "toolkit/id.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace toolkit {

class Memory {
public:
    template <class T>
    T* get(Id id) {
        auto it = slots_.find({id, typeid(T)});
        return it == slots_.end() ? nullptr : &static_cast<Holder<T>&>(*it->second).value;
    }
    template <class T>
    const T* get(Id id) const {
        auto it = slots_.find({id, typeid(T)});
        return it == slots_.end() ? nullptr : &static_cast<const Holder<T>&>(*it->second).value;
    }
    template <class T>
    bool contains(Id id) const {
        return slots_.contains({id, typeid(T)});
    }

    // Stores `value` under `id`, replacing what was there.
    template <class T>
    T& insert(Id id, T value) {
        auto& slot = slots_[{id, typeid(T)}];
        slot = std::make_unique<Holder<T>>(std::move(value));
        return static_cast<Holder<T>&>(*slot).value;
    }

    // The value under `id`; when there is none, stores `initial` first.
    template <class T>
    T& get_or_insert(Id id, T initial = T{}) {
        if (T* found = get<T>(id)) return *found;
        return insert(id, std::move(initial));
    }
    // As get_or_insert, with the initial value made only when needed.
    template <class T, class Make>
    T& get_or_insert_with(Id id, Make make) {
        if (T* found = get<T>(id)) return *found;
        return insert<T>(id, make());
    }

    // Removes the value of type T under `id` and returns it.
    template <class T>
    std::optional<T> remove(Id id) {
        auto it = slots_.find({id, typeid(T)});
        if (it == slots_.end()) return std::nullopt;
        std::optional<T> value(std::move(static_cast<Holder<T>&>(*it->second).value));
        slots_.erase(it);
        return value;
    }

    std::size_t size() const { return slots_.size(); }
    void clear() { slots_.clear(); }

private:
    struct Slot {
        virtual ~Slot() = default;
    };
    template <class T>
    struct Holder final : Slot {
        explicit Holder(T v) : value(std::move(v)) {}
        T value;
    };
    struct Key {
        Id id;
        std::type_index type;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::type_index>{}(k.type) * 0x9E3779B97F4A7C15ull ^ k.id;
        }
    };
    std::unordered_map<Key, std::unique_ptr<Slot>, KeyHash> slots_;
};

} // namespace toolkit
