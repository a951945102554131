// placeholder until the hosts land
namespace host {}
