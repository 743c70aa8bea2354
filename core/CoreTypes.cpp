// Runtime types of the engine's threading, process, lookup and callback
// classes, which no other folder of the engine owns. Registered so that
// names read from a stream resolve to them.

#include "core/Type.h"

namespace core::types {

extern const Type sRunnable, sThread, sProcess, sGenericProcess, sLookupData, sHTTPData;
extern const Type sCallbackInterfaceBase, sFunctorCallbackInterfaceBase, sFunctorCallbackInterface;

constinit const Type sRunnable{"Runnable"};
constinit const Type sThread{"Thread", {&sRunnable}};
constinit const Type sProcess{"Process"};
constinit const Type sGenericProcess{"GenericProcess", {&sProcess}};
constinit const Type sLookupData{"LookupData"};
constinit const Type sHTTPData{"HTTPData", {&sLookupData}};
// The callback templates name their type by the unexpanded declaration text.
constinit const Type sCallbackInterfaceBase{"CallbackInterface_Base<TRet coma VARIABLE_ARGS_DECL>"};
constinit const Type sFunctorCallbackInterfaceBase{
    "FunctorCallbackInterface_Base <TRet coma F coma VARIABLE_ARGS_DECL >", {&sCallbackInterfaceBase}};
constinit const Type sFunctorCallbackInterface{"FunctorCallbackInterface <TRet coma F coma VARIABLE_ARGS_DECL>",
                                               {&sFunctorCallbackInterfaceBase}};

namespace {
const TypeRegistrar sRegistrars[] = {
    TypeRegistrar{sRunnable},       TypeRegistrar{sThread},    TypeRegistrar{sProcess},
    TypeRegistrar{sGenericProcess}, TypeRegistrar{sLookupData}, TypeRegistrar{sHTTPData},
    TypeRegistrar{sCallbackInterfaceBase}, TypeRegistrar{sFunctorCallbackInterfaceBase},
    TypeRegistrar{sFunctorCallbackInterface},
};
} // namespace

} // namespace core::types
