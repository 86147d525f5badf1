/*
 * Implements NLongNum's sign algebra: negation reflects a sign class around signZero, and
 * multiplication reduces two classes to signNegative, signZero or signPositive, with
 * inconsistent_operation thrown for signNaN.
 */
#include "bigint/long_num.h"

namespace quorvel {

namespace {
constexpr const char* kNaN = "NaN can not be computed";
}

NLongNum& NLongNum::negate() {
    sign_ = negatedSign(sign_);
    return *this;
}

NLongNum::sign_type NLongNum::negatedSign(sign_type s) {
    if (s == signNaN) throw inconsistent_operation(kNaN);
    // Values outside the enumeration's range give signZero.
    if (s < signNaN || s > signPositiveOuter) return signZero;
    // signPositive, 6, becomes 8 - 6 = 2, signNegative.
    return static_cast<sign_type>(2 * signZero - s);
}

NLongNum::sign_type& NLongNum::multiplySign(sign_type& a, sign_type b) {
    if (a == signNaN || b == signNaN) throw inconsistent_operation(kNaN);
    if ((a > signZero && b > signZero) || (a < signZero && b < signZero)) {
        a = signPositive;
    } else if (a != signZero && b != signZero) {
        a = signNegative;
    } else {
        a = signZero;
    }
    return a;
}

NLongNum::sign_type NLongNum::productSign(sign_type a, sign_type b) {
    // A working copy, since multiplySign writes its first argument.
    sign_type product = a;
    return multiplySign(product, b);
}

}  // namespace quorvel
