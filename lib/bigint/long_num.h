#pragma once
// NLongNum: status and sign class shared by every fixed-capacity integer, the sign algebra,
// and the class library's exception for misuse of an object's state.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quorvel {

// Thrown when an operation is not allowed in the object's current state; bad argument
// values raise std::invalid_argument instead.
class inconsistent_operation : public std::logic_error {
public:
    explicit inconsistent_operation(const std::string& what) : std::logic_error(what) {}
    explicit inconsistent_operation(const char* what) : std::logic_error(what) {}
};

class NLongNum {
public:
    enum status_type : std::int32_t {
        statusExact = 0,
        statusOverflow = 1,          // bits above the capacity were dropped
        statusNegativeOverflow = 2,  // only from the octet constructor, for a negative input
    };

    // Values below signZero lie on the negative side, values above it on the positive side.
    // Integers store only signNegative, signZero and signPositive; the outer and inner
    // classes exist for the sign tables, and negation exchanges 1 with 7 and 3 with 5.
    enum sign_type : std::int32_t {
        signNaN = 0,
        signNegativeOuter = 1,
        signNegative = 2,
        signNegativeInner = 3,
        signZero = 4,
        signPositiveInner = 5,
        signPositive = 6,
        signPositiveOuter = 7,
    };

    NLongNum() = default;
    NLongNum(const NLongNum&) = default;
    NLongNum& operator=(const NLongNum&) = default;
    virtual ~NLongNum() = default;

    status_type status() const noexcept { return status_; }
    void setStatus(status_type status) noexcept { status_ = status; }
    sign_type sign() const noexcept { return sign_; }
    void setSign(sign_type sign) noexcept { sign_ = sign; }

    // Flips the sign class; the magnitude and the status stay. Throws for signNaN.
    virtual NLongNum& negate();

    static sign_type negatedSign(sign_type s);
    // a := sign class of a product of values of classes a and b; a is unchanged when it throws.
    static sign_type& multiplySign(sign_type& a, sign_type b);
    static sign_type productSign(sign_type a, sign_type b);

protected:
    status_type status_ = statusExact;
    sign_type sign_ = signZero;
};

}  // namespace quorvel
