// Keeps the export library non-empty while its folder holds no other source.
namespace kdxml::exports {}
