// Placeholder until the script host lands.
namespace cw {}
