#pragma once
// Small helpers shared across the game: a modulo that follows the divisor's sign, an unbiased
// in-place shuffle, an index-checked swap, and a few number and colour helpers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "core/save/save_enums.h"
#include "platform/engine/color.h"
#include "platform/engine/component.h"
#include "platform/engine/transform.h"

class Extensions {
public:
    using Color32 = engine::Color32;
    // Fills the whole buffer with random bytes.
    using ByteSource = std::function<void(std::span<std::byte>)>;

    // a mod n, taking the sign of n: for n > 0 the result lies in [0, n). n == 0 is a caller
    // error and throws std::out_of_range("(a mod 0) is undefined.").
    static int Mod(int a, int n);

    // Shuffles the list in place with every order equally likely (Fisher-Yates from the end).
    // The default source is the operating system's cryptographic one; tests pass a seeded one.
    template <class T>
    static void Shuffle(std::vector<T>& list, const ByteSource& source = CryptoBytes) {
        for (size_t n = list.size(); n > 1;) {
            const size_t k = DrawBelow(n, source);
            --n;
            using std::swap;
            swap(list[k], list[n]);
        }
    }

    // Exchanges the items at the two indices and hands the list back. An index outside the list
    // logs a warning and leaves the list as it was.
    template <class T>
    static std::vector<T>& Swap(std::vector<T>& list, int indexA, int indexB) {
        if (!IndicesInRange(list.size(), indexA, indexB)) return list;
        using std::swap;
        swap(list[static_cast<size_t>(indexA)], list[static_cast<size_t>(indexB)]);
        return list;
    }

    // Whether the offer state is one of `states`.
    static bool HasAnyState(OfferStateEnum value, std::initializer_list<OfferStateEnum> states) {
        for (OfferStateEnum s : states) {
            if (s == value) return true;
        }
        return false;
    }

    // An angle in degrees above 180 comes back minus 360 (270 -> -90); others unchanged.
    static float GetNegativeEulerAngles(float eulerAngle);

    // Number of zero digits in the decimal form of n; 0 for n <= 0.
    static int NumOfZeroes(int n);

    // Each channel (alpha too) times f, truncated to an integer and cut to its low 8 bits: values
    // wrap rather than clamp. A non-finite product gives 0.
    static Color32 Multiply(Color32 color, float f);

    // Channel sums modulo 256.
    static Color32 Add(Color32 color1, Color32 color2);

    // The operating system's cryptographic random bytes.
    static void CryptoBytes(std::span<std::byte> out);

    // Runs `action` (when given) after `delaySeconds` of game time, as a routine of `owner`.
    static engine::Coroutine Invoke(engine::Component& owner, std::function<void()> action, float delaySeconds);
    // Destroys every child object at the end of the frame; hands the transform back.
    static engine::Transform& DestroyAllChildren(engine::Transform& target);
    // Destroys the children at once, first child first.
    static engine::Transform& DestroyImmediateAllChildren(engine::Transform& target);

private:
    // A uniform integer in [0, n) for n >= 2, drawn from as few bytes as n needs, rejecting the
    // top values that would favour small results.
    static size_t DrawBelow(size_t n, const ByteSource& source);
    // True when both indices lie in the list; logs a warning otherwise.
    static bool IndicesInRange(size_t count, int indexA, int indexB);
};
