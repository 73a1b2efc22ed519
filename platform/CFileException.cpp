/*
 * Words the stored error number for the user: ETIMEDOUT as a lost server, others through strerror.
 */
#include "platform/CFileException.h"

#include <cerrno>
#include <cstring>

std::string CFileException::GetErrorMessage() const
{
    if (m_lOsError == ETIMEDOUT)
        return "The connection to the server was lost: it stopped answering.";
    return std::string("Network error: ") + std::strerror(m_lOsError) + " (" + std::to_string(m_lOsError) + ").";
}
