#pragma once
// The engine's exception family: a printf-formatted message, an optional
// cause chain, a runtime type, deep copies and re-throwing by dynamic class.

#include "core/Format.h"
#include "core/Type.h"

#include <exception>
#include <string>

namespace core {

class Exception : public std::exception {
public:
    static const Type sType;

    explicit Exception(const char* format, ...) NORVO_PRINTF(2, 3);
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    ~Exception() override;

    virtual const Type& getType() const { return sType; }
    [[noreturn]] virtual void raise() const { throw Exception(*this); }
    // Deep copy into target; an empty target receives a new object of this class.
    virtual void clone(Exception*& target) const;

    const std::string& getMessage() const { return mMessage; }
    const Exception* getCause() const { return mCause; }
    // Takes ownership of the cause, replacing any previous one.
    void setCause(Exception* cause);

    // "<type name>: <message>"
    const std::string& getDescription() const;
    // The description, then one "\n[Caused by: ...]" block per cause.
    const std::string& getFullDescription() const;

protected:
    struct Message {
        std::string text;
    };
    // Takes the text as it is: it is never used as a format again.
    explicit Exception(Message message);

    // The step every class shares: message and a cloned cause.
    void copyInto(Exception& target) const;
    void setMessage(std::string text);

private:
    std::string mMessage;
    Exception* mCause = nullptr;
    mutable std::string mDescription;
    mutable std::string mFullDescription;
};

} // namespace core

// Declares a class of the family with its formatting constructor, getType,
// raise and clone.
#define NORVO_DECLARE_EXCEPTION(Class, Base)                          \
    class Class : public Base {                                       \
    public:                                                           \
        static const ::core::Type sType;                              \
        explicit Class(const char* format, ...) NORVO_PRINTF(2, 3);   \
        Class(const Class&) = default;                                \
        const ::core::Type& getType() const override { return sType; } \
        [[noreturn]] void raise() const override { throw Class(*this); } \
        void clone(::core::Exception*& target) const override;        \
                                                                      \
    protected:                                                        \
        explicit Class(Message message) : Base(std::move(message)) {} \
    }

// Defines the members declared above and registers the type.
#define NORVO_DEFINE_EXCEPTION(Class, name, Parent)                   \
    Class::Class(const char* format, ...) : Class(Message{}) {        \
        std::va_list args;                                            \
        va_start(args, format);                                       \
        setMessage(::core::vformat(format, args));                    \
        va_end(args);                                                 \
    }                                                                 \
    void Class::clone(::core::Exception*& target) const {             \
        if (target == nullptr) {                                      \
            target = new Class(Message{getMessage()});                \
        }                                                             \
        copyInto(*target);                                            \
    }                                                                 \
    NORVO_DEFINE_TYPE(Class, name, &Parent::sType)

namespace core {
NORVO_DECLARE_EXCEPTION(IllegalArgumentException, Exception);
NORVO_DECLARE_EXCEPTION(UnsupportedOperationException, Exception);
NORVO_DECLARE_EXCEPTION(IllegalStateException, Exception);
} // namespace core
