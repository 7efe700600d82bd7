/*
 * Declares B as an empty struct with no members.
 */
#pragma once
struct B {};
