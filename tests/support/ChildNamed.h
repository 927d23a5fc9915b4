#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// The descendant of `root` named `name` (its object name in the form), of type T. Tests reach a
// window's controls by name, as a user finds them by their place, not through the form's code.
// A missing or mistyped control fails the test at once.
template <class T>
T* childOf(const QObject& root, const char* name)
{
    T* found = root.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        ADD_FAILURE() << "no " << T::staticMetaObject.className() << " named " << name << " in "
                      << root.objectName().toStdString();
        throw std::runtime_error(std::string("missing control ") + name);
    }
    return found;
}
